// SPDX-License-Identifier: MIT
// Where the web page keeps the module's stack while the module waits for a
// line (Asyncify's unwound stack). It is the module's own static memory,
// which the allocator never owns: wasi-libc's malloc takes every byte from
// the heap's base to the end of memory, a page grown after the start
// included, so the page cannot keep it there. The link exports both
// symbols, as globals that hold their addresses.
extern "C" {
alignas(16) unsigned char procesori_unwind_buffer[65536];
extern const unsigned procesori_unwind_buffer_size = sizeof procesori_unwind_buffer;
}
