# What `cmake --install` puts under the prefix (/usr/local unless told otherwise):
#   bin/velmora                      -> ../lib/velmora/Velmora (the program finds its files beside itself)
#   bin/velmora-cli
#   lib/velmora/                     the program with Languages/, Demo/ and help/, the filter plug-in,
#                                    install-plugin.sh and the plug-in's entry (plugins.conf)
#   share/applications/velmora.desktop, share/icons/hicolor/<size>/apps/velmora.{png,svg}
# The build writes install_manifest.txt, which the README's uninstall note uses.

set(VELMORA_INSTALL_LIBDIR lib/velmora)

# Copies a resources folder beside the program in the build tree, so the program run from build/ finds
# it where an installed one does.
function(velmora_copy_beside_program target source destination comment)
  if(TARGET Velmora AND EXISTS ${source})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${source}/*)
    add_custom_target(${target} ALL
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${source} $<TARGET_FILE_DIR:Velmora>/${destination}
      DEPENDS ${files}
      COMMENT "${comment}")
    add_dependencies(Velmora ${target})
  endif()
endfunction()

# The help pages; and the bundled lessons with their photos as "Demo/", where the editor looks for
# them. The licence notes in README.md travel with the photos.
set(help_pages_dir ${CMAKE_SOURCE_DIR}/resources/help/pages)
velmora_copy_beside_program(velmora_help_pages ${help_pages_dir} help "Copying help pages")
set(demo_dir ${CMAKE_SOURCE_DIR}/resources/demo)
velmora_copy_beside_program(velmora_demo_files ${demo_dir} Demo "Copying demonstrations")

if(TARGET Velmora)
  install(TARGETS Velmora RUNTIME DESTINATION ${VELMORA_INSTALL_LIBDIR})
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${VELMORA_INSTALL_LIBDIR}/Velmora \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/velmora\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/bin/velmora\")")
endif()
if(TARGET velmora-cli)
  install(TARGETS velmora-cli RUNTIME DESTINATION bin)
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/languages/ DESTINATION ${VELMORA_INSTALL_LIBDIR}/Languages
  FILES_MATCHING PATTERN "*.ini")
if(EXISTS ${help_pages_dir})
  install(DIRECTORY ${help_pages_dir}/ DESTINATION ${VELMORA_INSTALL_LIBDIR}/help)
endif()
if(EXISTS ${demo_dir})
  install(DIRECTORY ${demo_dir}/ DESTINATION ${VELMORA_INSTALL_LIBDIR}/Demo)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/velmora.desktop DESTINATION share/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/png/${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME velmora.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/velmora.svg DESTINATION share/icons/hicolor/scalable/apps)

# The filter plug-in with the entry that tells it where the program is (the registry's stand-in), and the
# script that registers that entry for a user or the whole system.
if(TARGET VelmoraPlugin)
  install(TARGETS VelmoraPlugin LIBRARY DESTINATION ${VELMORA_INSTALL_LIBDIR}/plugins OPTIONAL)
  install(CODE "file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELMORA_INSTALL_LIBDIR}/plugins.conf\"
    \"SOFTWARE\\\\Brellix\\\\Photo Plugins\\\\Velmora=\${CMAKE_INSTALL_PREFIX}/${VELMORA_INSTALL_LIBDIR}/Velmora\\n\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/${VELMORA_INSTALL_LIBDIR}/plugins.conf\")")
endif()
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/install-plugin.sh DESTINATION ${VELMORA_INSTALL_LIBDIR})
