# Every failure address quoted in the README and the guides is one the program prints:
# it stands in the list made from the sources.
file(READ ${ADDRESSES} known)
foreach(doc ${DOCS})
  file(READ ${doc} text)
  string(REGEX MATCHALL "at address [0-9A-F][0-9A-F][0-9A-F][0-9A-F]:[0-9A-F][0-9A-F][0-9A-F][0-9A-F]"
         quoted "${text}")
  foreach(entry ${quoted})
    string(REPLACE "at address " "" address "${entry}")
    string(FIND "${known}" "*${address}*" at)
    if(at LESS 0)
      message(FATAL_ERROR "${doc} quotes ${address}, which kestra never prints (see kestra(1))")
    endif()
  endforeach()
endforeach()
