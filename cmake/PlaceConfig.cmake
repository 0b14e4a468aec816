# Puts the shipped configuration beside the program in the build folder when none is there; one
# that is there (written by a run, or edited) is never replaced.
# Usage: cmake -DSOURCE=share/Dravello.ini -DTARGET=bin/Dravello.ini -P this
if(NOT EXISTS ${TARGET})
  file(COPY_FILE ${SOURCE} ${TARGET}.new)
  file(RENAME ${TARGET}.new ${TARGET} NO_REPLACE RESULT ignored)
  file(REMOVE ${TARGET}.new)
endif()
