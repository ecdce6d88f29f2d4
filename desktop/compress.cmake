# SPDX-License-Identifier: GPL-3.0-or-later
# Documents compressed as Debian does: the most, and without a name or a
# time stamp, so that a package built again has the same bytes.
include_guard(GLOBAL)

# korvelin_compress_documents(STAGE OUT FILE...): a rule for STAGE/FILE.gz
# from STAGE/FILE for each FILE; OUT gets the compressed files' paths.
function(korvelin_compress_documents stage out)
  set(compressed "")
  foreach(file ${ARGN})
    add_custom_command(OUTPUT ${stage}/${file}.gz
      COMMAND sh -c "gzip -9 -n -c \"$1\" >\"$2\"" sh ${stage}/${file} ${stage}/${file}.gz
      DEPENDS ${stage}/${file} VERBATIM)
    list(APPEND compressed ${stage}/${file}.gz)
  endforeach()
  set(${out} ${compressed} PARENT_SCOPE)
endfunction()
