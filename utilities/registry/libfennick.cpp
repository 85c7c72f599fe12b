// libfennick.so is fennick_core taken in whole; only the names of fennick.map are visible.
