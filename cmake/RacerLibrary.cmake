# racer_library(NAME name SOURCES ... [INCLUDES dirs] [PRIVATE_INCLUDES dirs] [PUBLIC_LIBS ...]
#               [PRIVATE_LIBS ...]): one of the project's libraries, static, from an explicit list
# of its sources. Its public headers are in INCLUDES (include beside its CMakeLists.txt unless
# given); PRIVATE_INCLUDES hold the headers only its own sources and tests see (src).
function(racer_library)
  cmake_parse_arguments(L "" "NAME" "SOURCES;INCLUDES;PRIVATE_INCLUDES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS OR NOT L_NAME OR NOT L_SOURCES)
    message(FATAL_ERROR "racer_library needs NAME and SOURCES; unknown arguments: ${L_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT L_INCLUDES)
    set(L_INCLUDES include)
  endif()
  add_library(${L_NAME} STATIC ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${L_INCLUDES})
  if(L_PRIVATE_INCLUDES)
    target_include_directories(${L_NAME} PRIVATE ${L_PRIVATE_INCLUDES})
  endif()
  target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()
