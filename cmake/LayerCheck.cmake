# Checks that every layer includes only the layers below it.
#   cmake -DROOT=<source tree> -P cmake/LayerCheck.cmake
#
# Each entry of LAYERS is "folder:allowed,names": the headers of a file under
# `folder` may come from its own folders or from the include folders named
# (the first component of the include line: "core/GString.h" is "core").
# A bare name that is not beside the including file counts as "annotations"
# when that folder holds it (the annotation layer exports its folder flat).
# Folders not listed (the Qt application, tools, tests) are not checked.
cmake_minimum_required(VERSION 3.22)

set(libnefo "core,io,image,codec,document")
set(compression "${libnefo},driver,iw44,jb2,pixel,readers")
set(LAYERS
    "libNefo/core:core"
    "libNefo/io:core,io"
    "libNefo/image:core,io,image"
    "libNefo/codec:core,io,image,codec"
    "libNefo/document:core,io,image,codec,document"
    "libNefo/api:${libnefo},api,nefo"
    "nefoedit:${compression},api,nefo"
    "annotations:${libnefo}"
    "editor:${libnefo},annotations"
    "include/nefo:nefo"
    "app/model:${compression},annotations,model")

if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

set(problems 0)
foreach(entry ${LAYERS})
  string(FIND "${entry}" ":" colon)
  string(SUBSTRING "${entry}" 0 ${colon} folder)
  math(EXPR from "${colon} + 1")
  string(SUBSTRING "${entry}" ${from} -1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  if(NOT IS_DIRECTORY ${ROOT}/${folder})
    continue()
  endif()
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    get_filename_component(here ${source} DIRECTORY)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      if(header MATCHES "\\.\\.")
        set(layer "..")
      elseif(EXISTS ${here}/${header})
        continue()
      elseif(header MATCHES "/")
        string(REGEX REPLACE "/.*" "" layer "${header}")
        if(IS_DIRECTORY ${ROOT}/${folder}/${layer})
          continue() # a folder of the layer's own
        endif()
      elseif(EXISTS ${ROOT}/annotations/${header})
        set(layer annotations)
      else()
        set(layer "?")
      endif()
      if(NOT layer IN_LIST allowed)
        file(RELATIVE_PATH shown ${ROOT} ${source})
        message("${shown}: \"${header}\" is not below ${folder} (allowed: ${allowed})")
        math(EXPR problems "${problems} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems} include(s) across the layers")
endif()
