// SPDX-License-Identifier: MIT
// The terminal's line discipline, as Linux's in canonical mode with stty's
// defaults (icrnl, opost onlcr, isig icanon iexten echo echoe echok echoke
// echoctl, iutf8): what is typed is echoed and edited on its line, and the
// program reads it once the line ends.
//
//   Enter (CR, taken as LF) or Ctrl-J  ends the line, which is sent with its LF
//   Ctrl-D (EOF)       sends the line without it; on an empty line, the end of the input
//   Backspace (ERASE)  erases the last character, a whole UTF-8 character
//   Ctrl-U (KILL)      erases the line
//   Ctrl-W (WERASE)    erases the last word: letters, digits, _ and the
//                      characters beyond ASCII, with what precedes them
//   Ctrl-V (LNEXT)     takes the next key's bytes as they are
//   Ctrl-R (REPRINT)   shows the line again, on a line of its own
//   Ctrl-C (INTR)      interrupts the program
// Every other byte goes into the line and is echoed, a control character
// as ^X. A line keeps its first 4,095 bytes, as Linux's does; what is
// typed beyond them is dropped.
//
// makeLineDiscipline(terminal) takes terminal.echo(text), which shows
// text, terminal.send(bytes), which gives the program a line (an empty
// one is the end of the input), and terminal.interrupt(). It returns
// input(text), for what the keyboard sends, and output(bytes), through
// which the program's output passes, so that the discipline knows the
// column the cursor is in, as a tab's erasing needs.
'use strict';
function makeLineDiscipline(terminal) {
    const control = {
        eof: '\x04',
        intr: '\x03',
        erase: '\x7f',
        kill: '\x15',
        werase: '\x17',
        lnext: '\x16',
        reprint: '\x12',
    };
    const lineBytes = 4095;
    const encoder = new TextEncoder();

    // The line: its characters, each with its UTF-8 bytes.
    let line = [];
    let bytesInLine = 0;
    let literalNext = false;
    // The cursor's column, as output processing counts it, and the column
    // in which the line began.
    let column = 0;
    let lineColumn = 0;
    // The echo of one input(), written at once.
    let echo = '';

    function isControl(character) {
        return character < ' ' || character === '\x7f';
    }
    // Linux takes a character's first byte as Latin-1: a letter there
    // (all but × and ÷ from 0xC0 up) makes any character beyond ASCII
    // a word's.
    function isWordCharacter({ character, bytes }) {
        const first = bytes[0];
        return /^[A-Za-z0-9_]$/.test(character) || (first >= 0xc0 && first !== 0xd7 && first !== 0xf7);
    }

    // Output processing (opost onlcr), and the column it leaves.
    function show(text) {
        for (const character of text) {
            if (character === '\n') {
                echo += '\r\n';
                column = 0;
                lineColumn = 0;
                continue;
            }
            echo += character;
            if (character === '\r') {
                column = 0;
                lineColumn = 0;
            } else if (character === '\t') {
                column += 8 - (column & 7);
            } else if (character === '\b') {
                column = Math.max(0, column - 1);
            } else if (!isControl(character)) {
                column += 1;
            }
        }
    }
    function showCharacter(character) {
        if (isControl(character) && character !== '\t') {
            show('^' + String.fromCharCode(character.charCodeAt(0) ^ 0x40));
        } else {
            show(character);
        }
    }

    function append(character) {
        const bytes = encoder.encode(character);
        if (bytesInLine + bytes.length > lineBytes) {
            return;
        }
        if (line.length === 0) {
            lineColumn = column;
        }
        showCharacter(character);
        line.push({ character, bytes });
        bytesInLine += bytes.length;
    }

    // Erases the line's last character from the line and the screen.
    function eraseOne() {
        const { character, bytes } = line.pop();
        bytesInLine -= bytes.length;
        if (character === '\t') {
            // Back to where the tab began: the columns of what precedes it
            // from the tab before, or from the line's start.
            let columns = 0;
            let afterTab = false;
            for (let index = line.length - 1; index >= 0; index--) {
                const before = line[index].character;
                if (before === '\t') {
                    afterTab = true;
                    break;
                }
                columns += isControl(before) ? 2 : 1;
            }
            if (!afterTab) {
                columns += lineColumn;
            }
            const back = Math.min(8 - (columns & 7), column);
            show('\b'.repeat(back));
        } else {
            show(isControl(character) ? '\b \b\b \b' : '\b \b');
        }
    }

    function erase(kind) {
        let seenWord = false;
        while (line.length > 0) {
            if (kind === control.werase) {
                if (isWordCharacter(line[line.length - 1])) {
                    seenWord = true;
                } else if (seenWord) {
                    break;
                }
            }
            eraseOne();
            if (kind === control.erase) {
                break;
            }
        }
    }

    function endLine(newline) {
        const bytes = new Uint8Array(bytesInLine + (newline ? 1 : 0));
        let at = 0;
        for (const { bytes: characterBytes } of line) {
            bytes.set(characterBytes, at);
            at += characterBytes.length;
        }
        if (newline) {
            bytes[at] = 10;
            show('\n');
        }
        line = [];
        bytesInLine = 0;
        terminal.send(bytes);
    }

    function key(character) {
        if (literalNext) {
            literalNext = false;
            // The ^ shown for Ctrl-V goes under what is taken.
            append(character);
            return true;
        }
        if (character === '\r') {
            character = '\n';
        }
        switch (character) {
        case '\n':
            endLine(true);
            break;
        case control.eof:
            endLine(false);
            break;
        case control.intr:
            showCharacter(character);
            line = [];
            bytesInLine = 0;
            return false;
        case control.erase:
        case control.kill:
        case control.werase:
            erase(character);
            break;
        case control.lnext:
            literalNext = true;
            show('^\b');
            break;
        case control.reprint:
            showCharacter(character);
            show('\n');
            for (const { character: typed } of line) {
                showCharacter(typed);
            }
            break;
        default:
            append(character);
        }
        return true;
    }

    return {
        // What the keyboard sends, a key or a paste, all echoed before
        // any line reaches the program, as a terminal's echo comes
        // before the program reads. False if it interrupted the program.
        input(text) {
            echo = '';
            let running = true;
            for (const character of text) {
                if (!key(character)) {
                    running = false;
                    break;
                }
            }
            if (echo) {
                terminal.echo(echo);
            }
            if (!running) {
                terminal.interrupt();
            }
            return running;
        },
        output(bytes) {
            for (const byte of bytes) {
                if (byte === 10 || byte === 13) {
                    column = 0;
                    lineColumn = 0;
                } else if (byte === 9) {
                    column += 8 - (column & 7);
                } else if (byte === 8) {
                    column = Math.max(0, column - 1);
                } else if (byte >= 32 && byte !== 127 && (byte & 0xc0) !== 0x80) {
                    column += 1;
                }
            }
        },
        reset() {
            line = [];
            bytesInLine = 0;
            literalNext = false;
            column = 0;
            lineColumn = 0;
        },
    };
}
