/* Code no session on a pty or serial line runs, in a run of its own ahead of the rest:
   zlib (the doors never agree to compression), libtelnet (telnet lines only), the unwinder
   and the demangler (an exception, a crash's message). The kernel maps a program's code in
   64 KiB windows around each page run, so code kept apart that never runs takes none. The
   linker's own script keeps everything else as it lays it; the run starts a page of its
   own, so the code stays apart from the headers and symbol tables before it. */
SECTIONS
{
  . = ALIGN(CONSTANT (MAXPAGESIZE));
  .text.rare :
  {
    *libz.a:(.text .text.*)
    *libtelnet.a:(.text .text.*)
    *libgcc_eh.a:(.text .text.*)
    *libstdc++.a:cp-demangle.o(.text .text.*)
  }
}
INSERT BEFORE .init;
