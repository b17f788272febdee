// SPDX-License-Identifier: MIT
// Runs a WASI module under node's own WASI, as the tests run this build's
// programs:  node wasi_run.cjs MODULE [ARGUMENT...]
// The module gets node's standard streams as its descriptors 0, 1 and 2,
// the arguments after its own name and no environment but GoogleTest's
// settings, and node exits with the module's status.
'use strict';
const { WASI } = require('node:wasi');
const fs = require('node:fs');
const path = require('node:path');

const [modulePath, ...args] = process.argv.slice(2);
const env = {};
for (const [name, value] of Object.entries(process.env)) {
    if (name.startsWith('GTEST_')) {
        env[name] = value;
    }
}
const wasi = new WASI({ version: 'preview1', args: [path.basename(modulePath), ...args], env, returnOnExit: true });
const compiled = new WebAssembly.Module(fs.readFileSync(modulePath));
// An older node has the imports alone, not the object that holds them.
const imports = wasi.getImportObject ? wasi.getImportObject() : { wasi_snapshot_preview1: wasi.wasiImport };
const instance = new WebAssembly.Instance(compiled, imports);
process.exitCode = wasi.start(instance);
