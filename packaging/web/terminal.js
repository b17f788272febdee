// SPDX-License-Identifier: MIT
// The web page's own script: runs the program's WASI module in an xterm.js
// terminal, which behaves as a terminal in canonical mode does: what is
// typed is echoed and edited on its line, and the program reads it a line
// at a time, once Enter is pressed. The module comes inside the page, as
// base64 in the element #procesori-module, so the page fetches nothing.
//
// The module waits for a line by Asyncify (binaryen's pass, applied when
// the module is built): a read with nothing to give unwinds the module's
// stack into a buffer and returns to the browser; the line's Enter winds
// it again, and the read then returns the line.
//
// For the page's tests, window.procesori holds what the program has
// written in this run, byte for byte (`output`), whether it has ended
// (`ended`), and the time from opening the page to the menu, the first
// read (`menuMilliseconds`).
'use strict';
(function () {
    const text = {
        ended: 'Program je završio rad.',
        interrupted: 'Program je prekinut (Ctrl-C).',
        again: 'Enter ili dugme „Pokreni ponovo“ ga pokreće ponovo.',
        failed: 'Program se nije mogao pokrenuti: ',
    };
    // WASI's error numbers that the shim gives.
    const errno = { success: 0, badf: 8, inval: 28, nosys: 52, spipe: 70 };
    // asyncify_get_state()'s states.
    const unwinding = 1;
    const rewinding = 2;

    const status = document.getElementById('status');
    const again = document.getElementById('again');
    const term = new Terminal({
        screenReaderMode: true,
        convertEol: false,
        cursorBlink: true,
        // Two columns beyond the program's widest line, which xterm.js's scroll bar
        // would otherwise cover.
        cols: 82,
        rows: 24,
        fontFamily: 'monospace',
    });
    term.open(document.getElementById('terminal'));
    term.focus();

    const moduleBytes = Uint8Array.from(atob(document.getElementById('procesori-module').textContent.trim()), (c) =>
        c.charCodeAt(0));
    // Compiled once, at once where the browser allows it, so that the menu
    // is there when the page has loaded; each start makes a new instance.
    let compiled = null;
    try {
        compiled = new WebAssembly.Module(moduleBytes);
    } catch (error) {
        compiled = null;
    }

    const page = {
        output: [],
        ended: false,
        menuMilliseconds: null,
        runs: 0,
    };
    window.procesori = page;

    // ---- the line discipline ----

    const encoder = new TextEncoder();
    // The line being typed, a character at a time, and the bytes that
    // Enter (or Ctrl-D) has sent and the program has not read yet.
    let line = [];
    let sent = [];
    let inputEnded = false;

    function sendLine(withNewline) {
        const bytes = encoder.encode(line.join('') + (withNewline ? '\n' : ''));
        line = [];
        if (bytes.length > 0) {
            sent.push(...bytes);
        } else {
            // Ctrl-D on an empty line: the read gets nothing, the end of
            // the input.
            inputEnded = true;
        }
        resumeIfWaiting();
    }

    function typed(data) {
        if (page.ended) {
            if (data.includes('\r')) {
                start();
            }
            return;
        }
        // A key that sends an escape sequence (the arrows, the function
        // keys) edits nothing here.
        if (data.startsWith('\x1b')) {
            return;
        }
        for (const character of data) {
            if (page.ended) {
                return;
            }
            if (character === '\r' || character === '\n') {
                term.write('\r\n');
                sendLine(true);
            } else if (character === '\x7f' || character === '\b') {
                if (line.length > 0) {
                    line.pop();
                    term.write('\b \b');
                }
            } else if (character === '\x04') {
                sendLine(false);
            } else if (character === '\x03') {
                term.write('^C\r\n');
                finish(text.interrupted);
            } else if (character >= ' ' || character === '\t') {
                line.push(character);
                term.write(character);
            }
        }
    }
    // Pasted text comes here too, its line ends as Enter.
    term.onData(typed);

    // ---- the program's output ----

    let decoder = new TextDecoder();
    function written(bytes) {
        for (const byte of bytes) {
            page.output.push(byte);
        }
        // The terminal's output processing: each line feed leaves as CR LF.
        const shown = decoder.decode(bytes, { stream: true }).replace(/\n/g, '\r\n');
        if (shown) {
            term.write(shown);
        }
    }

    // ---- the WASI shim, and the module's run ----

    // proc_exit: the program's end, whatever its status, which a terminal
    // does not show either.
    class Exit {}

    let instance = null;
    let memory = null;
    // Where Asyncify keeps the unwound stack: a page of memory that the
    // shim adds to the module's before it starts. wasi-libc's allocator
    // takes its memory by growing memory itself, so it never hands this
    // page out.
    let unwindData = 0;
    const unwindDataSize = 65536;
    let waiting = false;

    function view() {
        return new DataView(memory.buffer);
    }

    // fd_read: on descriptor 0, the bytes sent, a line at most, as a
    // terminal gives them; with none sent yet, the module waits (unwinds).
    function fdRead(fd, iovs, iovsLength, readPointer) {
        if (instance.exports.asyncify_get_state() === rewinding) {
            instance.exports.asyncify_stop_rewind();
        }
        if (fd !== 0) {
            return errno.badf;
        }
        if (sent.length === 0 && !inputEnded) {
            const data = view();
            data.setInt32(unwindData, unwindData + 8, true);
            data.setInt32(unwindData + 4, unwindData + unwindDataSize, true);
            instance.exports.asyncify_start_unwind(unwindData);
            waiting = true;
            if (page.menuMilliseconds === null) {
                page.menuMilliseconds = performance.now();
            }
            return errno.success;
        }
        const newline = sent.indexOf(10);
        let available = newline < 0 ? sent.length : newline + 1;
        let count = 0;
        const data = view();
        const bytes = new Uint8Array(memory.buffer);
        for (let index = 0; index < iovsLength && available > 0; index++) {
            const base = data.getUint32(iovs + index * 8, true);
            const length = data.getUint32(iovs + index * 8 + 4, true);
            const taken = Math.min(length, available);
            bytes.set(sent.slice(count, count + taken), base);
            count += taken;
            available -= taken;
        }
        sent = sent.slice(count);
        if (count === 0) {
            // The end of the input is read once, as at a terminal.
            inputEnded = false;
        }
        data.setUint32(readPointer, count, true);
        return errno.success;
    }

    function fdWrite(fd, iovs, iovsLength, writtenPointer) {
        if (fd !== 1 && fd !== 2) {
            return errno.badf;
        }
        const data = view();
        let count = 0;
        for (let index = 0; index < iovsLength; index++) {
            const base = data.getUint32(iovs + index * 8, true);
            const length = data.getUint32(iovs + index * 8 + 4, true);
            written(new Uint8Array(memory.buffer.slice(base, base + length)));
            count += length;
        }
        data.setUint32(writtenPointer, count, true);
        return errno.success;
    }

    // fd_fdstat_get: descriptors 0 to 2 are a terminal (a character device).
    function fdFdstatGet(fd, statPointer) {
        if (fd > 2) {
            return errno.badf;
        }
        const data = view();
        for (let offset = 0; offset < 24; offset++) {
            data.setUint8(statPointer + offset, 0);
        }
        data.setUint8(statPointer, 2);
        return errno.success;
    }

    const shim = {
        fd_read: fdRead,
        fd_write: fdWrite,
        fd_fdstat_get: fdFdstatGet,
        fd_seek: () => errno.spipe,
        fd_close: () => errno.success,
        // No arguments beyond the name, and no environment.
        args_sizes_get: (countPointer, sizePointer) => {
            view().setUint32(countPointer, 0, true);
            view().setUint32(sizePointer, 0, true);
            return errno.success;
        },
        environ_sizes_get: (countPointer, sizePointer) => {
            view().setUint32(countPointer, 0, true);
            view().setUint32(sizePointer, 0, true);
            return errno.success;
        },
        args_get: () => errno.success,
        environ_get: () => errno.success,
        proc_exit: () => {
            throw new Exit();
        },
    };

    // The imports the module asks for: the shim's, and for any other a
    // function that answers that the system lacks it.
    function imports(module) {
        const wasi = {};
        for (const wanted of WebAssembly.Module.imports(module)) {
            if (wanted.module === 'wasi_snapshot_preview1' && wanted.kind === 'function') {
                wasi[wanted.name] = shim[wanted.name] || (() => errno.nosys);
            }
        }
        return { wasi_snapshot_preview1: wasi };
    }

    // Runs the module until it ends or waits for a line.
    function proceed() {
        try {
            instance.exports._start();
        } catch (error) {
            if (!(error instanceof Exit)) {
                finish(text.failed + error);
                return;
            }
        }
        if (instance.exports.asyncify_get_state() === unwinding) {
            instance.exports.asyncify_stop_unwind();
            return;
        }
        finish(text.ended);
    }

    function resumeIfWaiting() {
        if (!waiting || page.ended) {
            return;
        }
        waiting = false;
        instance.exports.asyncify_start_rewind(unwindData);
        proceed();
    }

    function finish(message) {
        page.ended = true;
        waiting = false;
        instance = null;
        status.textContent = message + ' ' + text.again;
        again.hidden = false;
        term.write('\r\n\x1b[7m' + message + '\x1b[0m ' + text.again + '\r\n');
        term.focus();
    }

    function start() {
        page.output = [];
        page.ended = false;
        page.runs += 1;
        line = [];
        sent = [];
        inputEnded = false;
        waiting = false;
        decoder = new TextDecoder();
        status.textContent = '';
        again.hidden = true;
        instance = new WebAssembly.Instance(compiled, imports(compiled));
        memory = instance.exports.memory;
        unwindData = memory.grow(unwindDataSize / 65536) * 65536;
        term.focus();
        proceed();
    }

    // The menu is drawn at once, before the page's load event, where
    // xterm.js would parse it at its next turn and draw it at the next
    // frame: so a screenshot taken as the page loads (Firefox's) shows it.
    // Through xterm.js's inner objects, of the version package-lock.json
    // pins, which the page's tests check.
    function drawNow() {
        const core = term._core;
        if (core && core._writeBuffer && core._renderService) {
            core._writeBuffer.writeSync('');
            core._renderService._renderRows(0, term.rows - 1);
        }
    }

    again.addEventListener('click', start);
    if (compiled) {
        start();
        drawNow();
    } else {
        WebAssembly.compile(moduleBytes).then((module) => {
            compiled = module;
            start();
        }, (error) => {
            status.textContent = text.failed + error;
        });
    }
})();
