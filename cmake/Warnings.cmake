# vormelo_warnings(target): the project's warning set, fatal when VORMELO_WERROR is on.
function(vormelo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Wnon-virtual-dtor
                                           -Wold-style-cast -Woverloaded-virtual)
  if(VORMELO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
