# cmake -DIN=<introspection xml> -DOUT=<annotated xml> -P annotate_introspection.cmake
#
# qdbusxml2cpp needs a Qt type name for every D-Bus signature it does not know.
# NetworkManager's introspection files carry none, so this copies a file and adds
# the annotation after each argument or property of such a signature; the names
# are the typedefs of nm_dbus_types.h.
set(type_names
  "au=NmUIntList"
  "a{sa{sv}}=NmSettingsMap"
  "a{sv}=QVariantMap"
  "a{ss}=NmStringMap"
  "a{su}=NmStringUIntMap")

file(STRINGS "${IN}" lines)
set(out "")
set(in_index 0)
set(out_index 0)
set(kind "")
foreach(line IN LISTS lines)
  if(line MATCHES "<(method|signal) ")
    set(kind "${CMAKE_MATCH_1}")
    set(in_index 0)
    set(out_index 0)
  endif()
  set(annotation "")
  if(line MATCHES "<(arg|property) [^>]*type=\"([^\"]*)\"")
    set(element "${CMAKE_MATCH_1}")
    set(signature "${CMAKE_MATCH_2}")
    set(qt_type "")
    foreach(pair IN LISTS type_names)
      string(FIND "${pair}" "=" split REVERSE)
      string(SUBSTRING "${pair}" 0 ${split} known)
      if(known STREQUAL signature)
        math(EXPR split "${split} + 1")
        string(SUBSTRING "${pair}" ${split} -1 qt_type)
      endif()
    endforeach()
    if(element STREQUAL "property")
      if(qt_type AND line MATCHES "/>[ \t]*$")
        string(REGEX REPLACE "/>[ \t]*$" ">" line "${line}")
        set(annotation "<annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"${qt_type}\"/></property>")
      endif()
    else()
      # Signal arguments count as outputs, method arguments by their direction.
      if(line MATCHES "direction=\"out\"" OR kind STREQUAL "signal")
        set(direction "Out")
        set(index ${out_index})
        math(EXPR out_index "${out_index} + 1")
      else()
        set(direction "In")
        set(index ${in_index})
        math(EXPR in_index "${in_index} + 1")
      endif()
      if(qt_type)
        set(annotation "<annotation name=\"org.qtproject.QtDBus.QtTypeName.${direction}${index}\" value=\"${qt_type}\"/>")
      endif()
    endif()
  endif()
  string(APPEND out "${line}\n")
  if(annotation)
    string(APPEND out "${annotation}\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${out}")
