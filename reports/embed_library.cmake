# Writes OUT, a C++ source holding every file of DIR as bytes, for
# embeddedLibraryFiles() (reports/logic/default_library.h). Run at build
# time whenever a file of the library changes.
file(GLOB files RELATIVE ${DIR} ${DIR}/*)
list(SORT files)
set(decls "")
set(entries "")
set(i 0)
foreach(f ${files})
  if(IS_DIRECTORY ${DIR}/${f})
    continue()
  endif()
  file(READ ${DIR}/${f} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND decls "static const unsigned char d${i}[] = {${bytes}0x00};\n")
  string(APPEND entries "      {\"${f}\", std::string_view(reinterpret_cast<const char*>(d${i}), sizeof d${i} - 1)},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from reports/library/ by reports/embed_library.cmake; do not edit.
#include \"reports/logic/default_library.h\"

namespace orv::reports {

namespace {
${decls}}  // namespace

const std::vector<EmbeddedFile>& embeddedLibraryFiles() {
  static const std::vector<EmbeddedFile> files = {
${entries}  };
  return files;
}

}  // namespace orv::reports
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
