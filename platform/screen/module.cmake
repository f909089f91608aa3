if(WIN32)
  # Windows: the console backend needs only kernel32.
  return()
endif()
# The terminal backend draws through ncurses (wide-character build, for the Unicode forms of
# the code page 850 glyphs).
find_library(AMPLIAR_NCURSESW ncursesw REQUIRED)
target_link_libraries(${name} ${scope} ${AMPLIAR_NCURSESW})
