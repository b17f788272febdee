// SPDX-License-Identifier: MIT
// Writes the web page, one file that holds everything it runs:
//   node make_page.cjs TEMPLATE XTERM_JS XTERM_CSS TERMINAL_JS MODULE OUTPUT
// The template's @XTERM_CSS@, @XTERM_JS@ and @TERMINAL_JS@ become those
// files, @MODULE@ the WASI module in base64, and @POLICY@ the page's
// Content-Security-Policy: nothing is fetched or sent anywhere, and only
// the page's own two scripts run, each named by its SHA-256 hash, with the
// module compiled from their bytes ('wasm-unsafe-eval'). Styles are
// allowed inline, as xterm.js writes its own style sheets as it draws.
'use strict';
const fs = require('node:fs');
const crypto = require('node:crypto');

const [template, xtermJs, xtermCss, terminalJs, wasm, output] = process.argv.slice(2);
// The source map's comment goes: the page carries no map.
const xterm = fs.readFileSync(xtermJs, 'utf8').replace(/\n\/\/# sourceMappingURL=.*\s*$/, '\n');
const own = fs.readFileSync(terminalJs, 'utf8');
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
    XTERM_CSS: fs.readFileSync(xtermCss, 'utf8'),
    XTERM_JS: xterm,
    TERMINAL_JS: own,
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
