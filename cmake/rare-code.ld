/* Code a session on a pty or serial line with a FOSSIL or DigiBoard driver never runs,
   in a run of its own ahead of the rest: zlib (the doors never agree to compression),
   libtelnet and the doors' telnet and UTF-8 caller lines, their own UART driver, a COM
   port's own serial port (its setting unset), the local log-on, chat and help, the
   set-up check, the library's file-system code (a name found without regard to case),
   the unwinder, the personality routine and the demangler (an exception, a crash's
   message). Objects are named by file; of the doors' own files only the plain code
   section is taken, so the inline functions other files share stay with the rest. The
   kernel maps a program's code in 64 KiB windows around each page run, so code kept
   apart that never runs takes none. The linker's own script keeps everything else as it
   lays it; the run starts a page of its own, so the code stays apart from the headers
   and symbol tables before it. */
SECTIONS
{
  . = ALIGN(CONSTANT (MAXPAGESIZE));
  .text.rare :
  {
    *libz.a:(.text .text.*)
    *libtelnet.a:(.text .text.*)
    *libgcc_eh.a:(.text .text.*)
    *libstdc++.a:cp-demangle.o(.text .text.*)
    *libpinbod_door.a:uart_driver.cpp.o(.text)
    *libpinbod_door.a:local_logon.cpp.o(.text)
    *libpinbod_door.a:chat.cpp.o(.text)
    *libpinbod_door.a:help_window.cpp.o(.text)
    *libpinbod_door.a:set_up_check.cpp.o(.text)
    *libpinbod_apps.a:node_check.cpp.o(.text)
    *libpinbod_host.a:utf8_caller_line.cpp.o(.text .text.*)
    *libpinbod_host.a:default_serial_port.cpp.o(.text .text.*)
    *libpinbod_host.a:telnet_line.cpp.o(.text .text.*)
    *libstdc++.a:fs_dir.o(.text .text.*)
    *libstdc++.a:fs_path.o(.text .text.*)
    *libstdc++.a:eh_personality.o(.text .text.*)
  }
}
INSERT BEFORE .init;

/* GBK's table, which only the sysop's view and UTF-8 callers read, after the constants
   every session reads instead of among them: a remote session maps none of it. */
SECTIONS
{
  .rodata.rare : { *libpinbod_host.a:gbk_characters.cpp.o(.rodata .rodata.*) }
}
INSERT AFTER .rodata;
