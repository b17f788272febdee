// SPDX-License-Identifier: MIT
// The web page's own script: runs the program's WASI module in an xterm.js
// terminal, whose keys pass through the line discipline of
// line_discipline.js, as at a Linux terminal. The module comes inside the
// page, as base64 in the element #procesori-module, so the page fetches
// nothing.
//
// The module waits for a line by Asyncify (binaryen's pass, applied when
// the module is built): a read with nothing to give unwinds the module's
// stack into a buffer of the module's own and returns to the browser; a
// line's end winds it again, and the read then returns the line.
//
// For the page's tests, window.procesori holds whether the program has
// ended (`ended`), the runs so far (`runs`), the time from opening the
// page to the menu, the first read (`menuMilliseconds`), and functions
// that give what the program has read and written in this run, each as
// a string of one character per byte (`read()`, `output()`), the
// terminal's lines (`screen()`, a wrapped line whole), whether the
// program waits for a line (`waiting()`), the selected text, the
// terminal's size, the module's memory, and `drawn(done)`, which calls
// done once the terminal has taken in everything written so far.
'use strict';
(function () {
    const text = {
        ended: 'Program je završio rad.',
        interrupted: 'Program je prekinut (Ctrl-C).',
        trapped: 'Program je stao zbog greške: ',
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
    const spoken = document.getElementById('spoken');
    const term = new Terminal({
        convertEol: false,
        cursorBlink: true,
        // The listing of 10,000 records, each on two rows, and more.
        scrollback: 30000,
        fontFamily: 'monospace',
        fontSize: 15,
    });
    const fit = new FitAddon.FitAddon();
    term.loadAddon(fit);
    term.open(document.getElementById('terminal'));
    // The terminal takes its container's width, at least 20 columns,
    // whenever that changes.
    function refit() {
        const size = fit.proposeDimensions();
        if (size && Number.isFinite(size.cols) && Number.isFinite(size.rows)) {
            term.resize(Math.max(20, size.cols), Math.max(8, size.rows));
        }
    }
    refit();
    new ResizeObserver(refit).observe(document.getElementById('terminal'));
    term.focus();

    const page = {
        ended: false,
        menuMilliseconds: null,
        runs: 0,
        read: () => chunksText(readChunks),
        output: () => chunksText(outputChunks),
        screen: screenText,
        waiting: () => waiting && !page.ended,
        selection: () => term.getSelection(),
        drawn: (done) => term.write('', done),
        size: () => ({ cols: term.cols, rows: term.rows }),
        memoryBytes: () => (memory ? memory.buffer.byteLength : 0),
    };
    window.procesori = page;

    function chunksText(chunks) {
        let result = '';
        for (const chunk of chunks) {
            for (let at = 0; at < chunk.length; at += 8192) {
                result += String.fromCharCode.apply(null, chunk.subarray(at, at + 8192));
            }
        }
        return result;
    }
    function screenText() {
        const buffer = term.buffer.active;
        const rows = [];
        for (let index = 0; index < buffer.length; index++) {
            const row = buffer.getLine(index);
            const content = row.translateToString(true).replace(/ +$/, '');
            if (row.isWrapped && rows.length > 0) {
                rows[rows.length - 1] += content;
            } else {
                rows.push(content);
            }
        }
        while (rows.length > 0 && rows[rows.length - 1] === '') {
            rows.pop();
        }
        return rows;
    }

    // ---- the screen reader's text: the program's lines, in a live region ----

    const spokenLines = 200;
    let spokenPending = '';
    function speak(shown) {
        spokenPending += shown;
        const lines = spokenPending.split('\n');
        spokenPending = lines.pop();
        for (const line of lines) {
            const row = document.createElement('div');
            row.textContent = line.replace(/\r/g, '');
            spoken.appendChild(row);
        }
        while (spoken.childElementCount > spokenLines) {
            spoken.firstElementChild.remove();
        }
    }

    // ---- the line discipline, and the lines it sends ----

    // The lines sent that the program has not read yet; an empty one is
    // the end of the input.
    let lines = [];
    let lineOffset = 0;
    let readChunks = [];
    let outputChunks = [];
    let mayHoldRecords = false;

    const discipline = makeLineDiscipline({
        echo: (shown) => term.write(shown),
        send: (bytes) => lines.push(bytes),
        interrupt: () => finish(text.interrupted),
    });

    function typed(data) {
        if (page.ended) {
            if (data.includes('\r')) {
                start();
            }
            return;
        }
        if (discipline.input(data)) {
            resumeIfWaiting();
        }
    }
    term.onData(typed);

    // Ctrl-C with text selected copies it, as does Ctrl-Shift-C; Ctrl-C
    // alone goes to the line discipline, and interrupts.
    term.attachCustomKeyEventHandler((event) => {
        if (event.type !== 'keydown' || !event.ctrlKey || event.altKey || event.metaKey ||
            (event.key !== 'c' && event.key !== 'C')) {
            return true;
        }
        if (!event.shiftKey && !term.hasSelection()) {
            return true;
        }
        if (term.hasSelection()) {
            // xterm.js's copy handler puts the selection on the clipboard.
            document.execCommand('copy');
        }
        event.preventDefault();
        return false;
    });

    // The keys that a phone's keyboard lacks.
    for (const button of document.querySelectorAll('#keys button')) {
        button.addEventListener('click', () => {
            typed(JSON.parse('"' + button.dataset.sends + '"'));
            term.focus();
        });
    }

    // ---- the program's output ----

    let decoder = new TextDecoder();
    function written(bytes) {
        outputChunks.push(bytes);
        discipline.output(bytes);
        // The terminal's output processing: each line feed leaves as CR LF.
        const shown = decoder.decode(bytes, { stream: true });
        if (shown) {
            if (shown.includes('Unesite ime')) {
                mayHoldRecords = true;
            }
            term.write(shown.replace(/\n/g, '\r\n'));
            speak(shown);
        }
    }

    // ---- the WASI shim, and the module's run ----

    // proc_exit: the program's end, whatever its status, which a terminal
    // does not show either.
    class Exit {}

    let instance = null;
    let memory = null;
    let unwindData = 0;
    let unwindDataSize = 0;
    let waiting = false;

    function view() {
        return new DataView(memory.buffer);
    }

    // fd_read: on descriptor 0, the lines sent, a line at most, as a
    // terminal gives them; with none sent yet, the module waits (unwinds).
    function fdRead(fd, iovs, iovsLength, readPointer) {
        if (instance.exports.asyncify_get_state() === rewinding) {
            instance.exports.asyncify_stop_rewind();
        }
        if (fd !== 0) {
            return errno.badf;
        }
        if (lines.length === 0) {
            // The data's first two words: where the saved stack goes, and
            // where its room ends.
            const data = view();
            data.setUint32(unwindData, unwindData + 8, true);
            data.setUint32(unwindData + 4, unwindData + unwindDataSize, true);
            instance.exports.asyncify_start_unwind(unwindData);
            waiting = true;
            if (page.menuMilliseconds === null) {
                page.menuMilliseconds = performance.now();
            }
            return errno.success;
        }
        const line = lines[0];
        const data = view();
        const bytes = new Uint8Array(memory.buffer);
        const from = lineOffset;
        let count = 0;
        for (let index = 0; index < iovsLength && from + count < line.length; index++) {
            const base = data.getUint32(iovs + index * 8, true);
            const length = data.getUint32(iovs + index * 8 + 4, true);
            const taken = line.subarray(from + count, Math.min(line.length, from + count + length));
            bytes.set(taken, base);
            count += taken.length;
        }
        readChunks.push(line.slice(from, from + count));
        lineOffset += count;
        if (lineOffset >= line.length) {
            // An empty line, the end of the input, is read once, as at a
            // terminal.
            lines.shift();
            lineOffset = 0;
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
                finish(text.trapped + error);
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
        if (!waiting || page.ended || lines.length === 0) {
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
        lines = [];
        mayHoldRecords = false;
        status.textContent = message + ' ' + text.again;
        again.hidden = false;
        term.write('\r\n\x1b[7m' + message + '\x1b[0m ' + text.again + '\r\n');
        speak(message + '\n');
        term.focus();
    }

    let compiled = null;
    function start() {
        if (page.runs > 0) {
            // A line between the end and the new run's menu.
            term.write('\r\n');
        }
        readChunks = [];
        outputChunks = [];
        page.ended = false;
        page.runs += 1;
        lines = [];
        lineOffset = 0;
        waiting = false;
        mayHoldRecords = false;
        discipline.reset();
        decoder = new TextDecoder();
        status.textContent = '';
        again.hidden = true;
        term.focus();
        try {
            instance = new WebAssembly.Instance(compiled, imports(compiled));
            memory = instance.exports.memory;
            unwindData = instance.exports.procesori_unwind_buffer.value;
            unwindDataSize = view().getUint32(instance.exports.procesori_unwind_buffer_size.value, true);
        } catch (error) {
            failedToStart(error);
            return;
        }
        proceed();
    }

    function failedToStart(error) {
        page.ended = true;
        instance = null;
        status.textContent = text.failed + error;
        again.hidden = true;
        term.write('\x1b[7m' + text.failed + error + '\x1b[0m\r\n');
        speak(text.failed + error + '\n');
    }

    // A reload, or leaving the page, would lose the records: the browser
    // asks first while the program may hold some.
    window.addEventListener('beforeunload', (event) => {
        if (mayHoldRecords && !page.ended) {
            event.preventDefault();
            event.returnValue = '';
        }
    });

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
    // Compiled at once where the browser allows it, so that the menu is
    // there when the page has loaded; each start makes a new instance.
    let moduleBytes = null;
    try {
        moduleBytes = Uint8Array.from(atob(document.getElementById('procesori-module').textContent.trim()),
            (c) => c.charCodeAt(0));
        compiled = new WebAssembly.Module(moduleBytes);
    } catch (error) {
        compiled = null;
    }
    if (compiled) {
        start();
        drawNow();
    } else if (moduleBytes) {
        WebAssembly.compile(moduleBytes).then((module) => {
            compiled = module;
            start();
        }, failedToStart);
    } else {
        failedToStart(new Error('the page holds no module'));
    }
})();
