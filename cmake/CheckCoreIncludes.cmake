# Fails when one of FILES (a ;-list) includes a header of a UI toolkit or of the X Window System.
# The core library must stay free of both; this runs before every build of it.
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "[<\"](Q[A-Za-z]|qt|xcb/|X11/|GL/|gtk)")
      message(FATAL_ERROR "${file}: the core library may not include '${line}'")
    endif()
  endforeach()
endforeach()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
