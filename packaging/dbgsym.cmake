# Run by cpack once the packages are written (CPACK_POST_BUILD_SCRIPTS):
# makes the debug-symbol package the way Debian's own are. cpack's md5sums
# name the files by its staging paths and its .debug files are executable;
# here the sums name them from the package's root, the files are 0644, and
# the documentation folder is a link to the main package's.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${package}")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
  list(SORT files)
  set(sums "")
  foreach(name ${files})
    file(MD5 "${tree}/${name}" sum)
    string(APPEND sums "${sum}  ${name}\n")
    file(CHMOD "${tree}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK lampwright "${tree}/usr/share/doc/lampwright-dbgsym" SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${tree}" "${package}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "dpkg-deb cannot pack ${package}")
  endif()
endforeach()
