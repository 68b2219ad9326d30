# cmake -DOUT=file -DPARTS="a|b" -P Concat.cmake: writes the parts one after another into OUT.
string(REPLACE "|" ";" parts "${PARTS}")
file(WRITE "${OUT}.part" "")
foreach(part IN LISTS parts)
  file(READ "${part}" piece)
  file(APPEND "${OUT}.part" "${piece}\n")
endforeach()
file(RENAME "${OUT}.part" "${OUT}")
