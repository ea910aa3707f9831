# make install: where a Debian desktop finds the program.
#   bin/tolvane                        link to the program
#   lib/tolvane/                       the program, TVNDEXIN and the stand-in programs, side by
#                                      side (the program finds them beside itself)
#   share/tolvane/                     the shipped data (help, the PIF texts)
#   share/applications/tolvane.desktop
#   share/icons/hicolor/256x256/apps/tolvane.png
#   share/man/man1/tolvane.1
#   share/metainfo/org.tolvane.tolvane.metainfo.xml   what a software centre shows
set(TOLVANE_INSTALL_LIBDIR lib/tolvane)
set(TOLVANE_INSTALL_DATADIR share/tolvane)

install(TARGETS tolvane tvndexin
        pkzip pkunzip arj lha pkzipfix zip2exe
        command notepad pbrush mplayer winhelp
        RUNTIME DESTINATION ${TOLVANE_INSTALL_LIBDIR})
install(FILES data/tolvan-w.rpf data/tolvan-f.rpf data/tolvane.hlp
        DESTINATION ${TOLVANE_INSTALL_DATADIR})
install(FILES data/tolvane.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/data/tolvane.png
        DESTINATION share/icons/hicolor/256x256/apps)
install(FILES data/tolvane.1 DESTINATION share/man/man1)
install(FILES data/org.tolvane.tolvane.metainfo.xml DESTINATION share/metainfo)
# A relative link, so the tree works wherever DESTDIR and the prefix put it.
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  file(REMOVE \"\${bindir}/tolvane\")
  file(CREATE_LINK ../${TOLVANE_INSTALL_LIBDIR}/tolvane \"\${bindir}/tolvane\" SYMBOLIC)
  message(STATUS \"Installing: \${bindir}/tolvane -> ../${TOLVANE_INSTALL_LIBDIR}/tolvane\")
")
