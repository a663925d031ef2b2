/* The doors' code in two runs. .text.session, ahead of the linker's own .text, takes all
   of it but what a session on a pty or serial line never runs, which .text keeps after it:
   zlib (the doors never agree to compression), libtelnet (telnet lines only), the unwinder
   and the demangler (an exception, a crash's message). The kernel maps a program's code in
   64 KiB windows around each page run, so code kept apart that never runs takes none. */
SECTIONS
{
  .text.session :
  {
    *(EXCLUDE_FILE(*libz.a: *libtelnet.a: *libgcc_eh.a: *libstdc++.a:cp-demangle.o) .text
      EXCLUDE_FILE(*libz.a: *libtelnet.a: *libgcc_eh.a: *libstdc++.a:cp-demangle.o) .text.*)
  }
}
INSERT BEFORE .text;
