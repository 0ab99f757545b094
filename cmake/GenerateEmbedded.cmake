# Script mode: writes OUTPUT, a C++ source holding every file of MANIFEST as a byte array.
# MANIFEST lines are "<embedded path>|<source file>[+<source file>...]"; several sources are
# joined in order.
file(STRINGS "${MANIFEST}" entries)
set(arrays "")
set(table "")
set(index 0)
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
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${hex}")
  string(APPEND arrays "const char kData${index}[] = \"${bytes}\";\n")
  string(APPEND table "    {\"${embedded_path}\", std::string_view(kData${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from the templates, static files and front-end packages.\n"
"#include \"server/embedded/embedded_table.h\"\n\n"
"namespace vakor::embedded {\nnamespace {\n${arrays}}  // namespace\n\n"
"const File kFiles[] = {\n${table}};\nconst std::size_t kFileCount = ${index};\n\n}  // namespace vakor::embedded\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
