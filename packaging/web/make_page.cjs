// SPDX-License-Identifier: MIT
// Writes the web page, one file that holds everything it runs:
//   node make_page.cjs TEMPLATE VERSION XTERM_CSS MODULE OUTPUT XTERM_JS... -- PAGE_JS...
// The template's @VERSION@ becomes VERSION, @XTERM_CSS@ that file,
// @XTERM_JS@ the XTERM_JS files (xterm.js and its addons) and @PAGE_JS@
// the page's own scripts, each list joined in one script, @MODULE@ the
// WASI module in base64, and @POLICY@ the page's Content-Security-Policy:
// nothing is fetched or sent anywhere, and only the page's own two
// scripts run, each named by its SHA-256 hash, with the module compiled
// from their bytes ('wasm-unsafe-eval'). Styles are allowed inline, as
// xterm.js writes its own style sheets as it draws.
'use strict';
const fs = require('node:fs');
const crypto = require('node:crypto');

const [template, version, xtermCss, wasm, output, ...scripts] = process.argv.slice(2);
const split = scripts.indexOf('--');
if (split < 1 || split === scripts.length - 1) {
    throw new Error('usage: make_page.cjs TEMPLATE VERSION XTERM_CSS MODULE OUTPUT XTERM_JS... -- PAGE_JS...');
}
// Source maps' comments go: the page carries no map.
const joined = (files) => files.map((file) => fs.readFileSync(file, 'utf8')
    .replace(/\n\/\/# sourceMappingURL=.*\s*$/, '\n')).join('\n');
const xterm = joined(scripts.slice(0, split));
const own = joined(scripts.slice(split + 1));
for (const [name, script] of [['xterm.js', xterm], ['the page script', own]]) {
    if (/<\/script/i.test(script) || script.includes('<!--')) {
        throw new Error(`${name} holds text that would end its script element early`);
    }
}
const hash = (script) => `'sha256-${crypto.createHash('sha256').update(script, 'utf8').digest('base64')}'`;
const policy = [
    "default-src 'none'",
    `script-src ${hash(xterm)} ${hash(own)} 'wasm-unsafe-eval'`,
    "style-src 'unsafe-inline'",
    // The page's icon is an empty one of its own, so that a browser asks
    // its server for none.
    "img-src data:",
    "connect-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
].join('; ');
const values = {
    POLICY: policy,
    VERSION: version,
    XTERM_CSS: fs.readFileSync(xtermCss, 'utf8'),
    XTERM_JS: xterm,
    PAGE_JS: own,
    MODULE: fs.readFileSync(wasm).toString('base64'),
};
// One pass, so that no file's text is read as a placeholder.
const page = fs.readFileSync(template, 'utf8').replace(/@([A-Z_]+)@/g, (whole, name) => {
    if (!(name in values)) {
        throw new Error(`${template}: no value for ${whole}`);
    }
    return values[name];
});
fs.writeFileSync(output, page);
