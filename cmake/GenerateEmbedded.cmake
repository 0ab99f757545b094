# Script mode: writes OUTPUT, a C++ source holding every file of MANIFEST as a byte array.
# The bytes are written as a list of character constants, not as one string literal: compilers
# limit a literal's length (Visual C++ to 16 KiB a piece, 64 KiB joined) and our files are larger.
# MANIFEST lines are "<embedded path>|<source file>[+<source file>...]"; several sources are
# joined in order. Each file also gets an entity tag from its content, and the text files under
# static/ a gzip copy (made here once, so that serving them costs no compression), kept only when
# it saves at least a tenth of the bytes.
find_program(GZIP gzip REQUIRED)
file(STRINGS "${MANIFEST}" entries)
set(arrays "")
set(table "")
set(index 0)
set(gzip_file "${OUTPUT}.gz.tmp")
string(REPEAT "[0-9a-f]" 48 line_of_hex)

# Sets `out` to the C++ initializer of the bytes in `hex`, 24 bytes a line.
function(byte_list hex out)
  if(hex STREQUAL "")
    set(${out} "{0}" PARENT_SCOPE)  # an array needs one element; the table gives the size 0
    return()
  endif()
  string(REGEX REPLACE "(${line_of_hex})" "\\1\n" lines "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${lines}")
  set(${out} "{\n${bytes}}" PARENT_SCOPE)
endfunction()

foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 embedded_path)
  list(GET parts 1 sources)
  string(REPLACE "+" ";" sources "${sources}")
  set(hex "")
  foreach(source IN LISTS sources)
    file(READ "${source}" part HEX)
    string(APPEND hex "${part}")
  endforeach()
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(SHA256 digest "${hex}")
  string(SUBSTRING "${digest}" 0 20 etag)
  byte_list("${hex}" bytes)
  string(APPEND arrays "const char kData${index}[] = ${bytes};\n")

  set(gzip_view "std::string_view()")
  if(embedded_path MATCHES "^static/.*\\.(css|js|html|json|svg)$")
    # -n: no name or time in the header, so the same file always gives the same bytes.
    execute_process(COMMAND cat ${sources} COMMAND ${GZIP} -9 -n -c OUTPUT_FILE "${gzip_file}"
                    RESULT_VARIABLE gzip_failed)
    if(gzip_failed)
      message(FATAL_ERROR "gzip ${embedded_path}: ${gzip_failed}")
    endif()
    file(READ "${gzip_file}" gzip_hex HEX)
    string(LENGTH "${gzip_hex}" gzip_hex_length)
    math(EXPR gzip_size "${gzip_hex_length} / 2")
    math(EXPR gzip_tenths "${gzip_size} * 10")
    math(EXPR saved_enough "${size} * 9")
    if(gzip_tenths LESS_EQUAL saved_enough)
      byte_list("${gzip_hex}" gzip_bytes)
      string(APPEND arrays "const char kGzip${index}[] = ${gzip_bytes};\n")
      set(gzip_view "std::string_view(kGzip${index}, ${gzip_size})")
    endif()
  endif()
  string(APPEND table "    {\"${embedded_path}\", std::string_view(kData${index}, ${size}), ${gzip_view}, \"${etag}\"},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(REMOVE "${gzip_file}")
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from the templates, static files and front-end packages.\n"
"#include \"server/embedded/embedded_table.h\"\n\n"
"namespace vakor::embedded {\nnamespace {\n${arrays}}  // namespace\n\n"
"const File kFiles[] = {\n${table}};\nconst std::size_t kFileCount = ${index};\n\n}  // namespace vakor::embedded\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
