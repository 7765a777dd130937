# Draws the program's icon from its SVG source into a multi-size .ico:
# cmake -DSVG=... -DICO=... -DWORK=... -P icon.cmake (needs rsvg-convert and icotool).
set(sizes 16 20 24 32 48 256)
set(pngs)
foreach(size ${sizes})
  set(png ${WORK}/icon-${size}.png)
  execute_process(COMMAND rsvg-convert -w ${size} -h ${size} ${SVG} -o ${png} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "rsvg-convert could not draw the ${size} px icon")
  endif()
  # Since Windows Vista an icon image may be stored PNG-compressed at any
  # size ("The format of icon resources, revisited", The Old New Thing): the
  # larger ones are, which keeps the program small; the smallest stay
  # bitmaps, as every reader of icons takes those.
  if(size GREATER_EQUAL 32)
    list(APPEND pngs -r ${png})
  else()
    list(APPEND pngs ${png})
  endif()
endforeach()
execute_process(COMMAND icotool -c -o ${ICO} ${pngs} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "icotool could not write ${ICO}")
endif()
