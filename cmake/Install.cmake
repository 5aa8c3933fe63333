# Install rules (`cmake --install`, and debian/rules for the Debian package):
#   <prefix>/lib/orvik-oge/          OrvikOGE_Eng, Uninstall, libTolmira.so, the sound and network
#                                    modules
#                                    (run path $ORIGIN and <prefix>/lib/orvik-oge: each finds the
#                                    others beside itself, also when named through its link)
#   <prefix>/bin/orvik-oge           the launcher: a relative link to the trainer
#   <prefix>/bin/orvik-oge-teacher   the same for the teacher's overview of the records
#   <prefix>/share/orvik-oge/        Sound/, Music/, help/, Variants/OGE/Pack0/0.ovfp (read only)
#   <prefix>/share/applications/, icons/hicolor/, metainfo/, man/man1/: the desktop's files
# The uninstaller stays in the private folder: no program of that name on the PATH, no menu entry.
set(ORVIK_DESKTOP_ID ru.orvik_soft.OrvikOGE)

# The built-in pack 0 archive, built from its sources with the rest of the programs.
set(ORVIK_PACK0 ${CMAKE_BINARY_DIR}/resources/Variants/OGE/Pack0/0.ovfp)
file(GLOB ORVIK_PACK0_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/variant/*.txt
  ${CMAKE_SOURCE_DIR}/resources/variant/*.rtf ${CMAKE_SOURCE_DIR}/resources/variant/*.sh
  ${CMAKE_SOURCE_DIR}/resources/variant/speech/*.txt)
add_custom_command(OUTPUT ${ORVIK_PACK0}
  COMMAND bash ${CMAKE_SOURCE_DIR}/resources/variant/build-variant.sh ${ORVIK_PACK0}
  DEPENDS ${ORVIK_PACK0_SOURCES}
  COMMENT "Building the built-in variant archive for installation")
add_custom_target(orvik_pack0 ALL DEPENDS ${ORVIK_PACK0})

install(TARGETS OrvikOGE_Eng Uninstall RUNTIME DESTINATION ${ORVIK_INSTALL_PRIVATEDIR})
install(TARGETS Tolmira orvik_audio_backend orvik_net_backend LIBRARY DESTINATION ${ORVIK_INSTALL_PRIVATEDIR})
# orvik-check and the speech module beside the trainer.
install(TARGETS orvik-check RUNTIME DESTINATION ${ORVIK_INSTALL_PRIVATEDIR})
if(TARGET orvik_speech)
  install(TARGETS orvik_speech LIBRARY DESTINATION ${ORVIK_INSTALL_PRIVATEDIR})
endif()

# The launcher: <bindir>/orvik-oge -> ../lib/orvik-oge/OrvikOGE_Eng (relative, so that the
# installed tree can be moved or staged under DESTDIR).
file(RELATIVE_PATH ORVIK_LAUNCHER_TARGET "/prefix/${CMAKE_INSTALL_BINDIR}"
  "/prefix/${ORVIK_INSTALL_PRIVATEDIR}/OrvikOGE_Eng")
install(CODE "
  set(launcher \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvik-oge\")
  message(STATUS \"Installing: \${launcher} -> ${ORVIK_LAUNCHER_TARGET}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(REMOVE \"\${launcher}\")
  file(CREATE_LINK \"${ORVIK_LAUNCHER_TARGET}\" \"\${launcher}\" SYMBOLIC)")

# The teacher's overview: its program beside the trainer, a launcher, a desktop entry, a manual.
install(TARGETS orvik-oge-teacher RUNTIME DESTINATION ${ORVIK_INSTALL_PRIVATEDIR})
file(RELATIVE_PATH ORVIK_TEACHER_TARGET "/prefix/${CMAKE_INSTALL_BINDIR}"
  "/prefix/${ORVIK_INSTALL_PRIVATEDIR}/orvik-oge-teacher")
install(CODE "
  set(launcher \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvik-oge-teacher\")
  file(REMOVE \"\${launcher}\")
  file(CREATE_LINK \"${ORVIK_TEACHER_TARGET}\" \"\${launcher}\" SYMBOLIC)")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ORVIK_DESKTOP_ID}.Teacher.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvik-oge-teacher.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Sound ${CMAKE_SOURCE_DIR}/resources/Music
  ${CMAKE_SOURCE_DIR}/resources/help DESTINATION ${ORVIK_INSTALL_RESOURCEDIR})
install(FILES ${ORVIK_PACK0} DESTINATION ${ORVIK_INSTALL_RESOURCEDIR}/Variants/OGE/Pack0)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ORVIK_DESKTOP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ORVIK_DESKTOP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/icon/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${ORVIK_DESKTOP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/icon/scalable.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ORVIK_DESKTOP_ID}.svg)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvik-oge.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
