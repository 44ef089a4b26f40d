# Compiles go through ccache where it is installed, so that a fresh checkout, even in another
# folder, reuses the compiles of an earlier one. A launcher the user chose (also an empty one, to
# turn this off) is kept.
#
# Across folders a compile hits only when nothing in its hash names the folder: paths under the
# checkout are rewritten relative to the build folder (base_dir), and the working directory that
# -g would add is left out (hash_dir). Set through the environment, which every ccache version
# reads.
find_program(LM_CCACHE ccache)
mark_as_advanced(LM_CCACHE)
if(LM_CCACHE)
  foreach(lang C CXX)
    if(NOT DEFINED CMAKE_${lang}_COMPILER_LAUNCHER)
      set(CMAKE_${lang}_COMPILER_LAUNCHER
          ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${LM_CCACHE})
    endif()
  endforeach()
endif()
