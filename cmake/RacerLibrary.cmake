# racer_library(NAME name [SOURCES ...] [INCLUDES dirs] [PRIVATE_INCLUDES dirs] [PUBLIC_LIBS ...]
#               [PRIVATE_LIBS ...]): one of the project's libraries, static, from an explicit list
# of its sources; without sources, a library of headers only (on its PUBLIC_LIBS). Its public
# headers are in INCLUDES (include beside its CMakeLists.txt unless given); PRIVATE_INCLUDES hold
# the headers only its own sources and tests see (src).
function(racer_library)
  cmake_parse_arguments(L "" "NAME" "SOURCES;INCLUDES;PRIVATE_INCLUDES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS OR NOT L_NAME)
    message(FATAL_ERROR "racer_library needs NAME; unknown arguments: ${L_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT L_INCLUDES)
    set(L_INCLUDES include)
  endif()
  if(NOT L_SOURCES)
    if(L_PRIVATE_INCLUDES OR L_PRIVATE_LIBS)
      message(FATAL_ERROR "racer_library ${L_NAME}: a library of headers only has no private parts")
    endif()
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${L_INCLUDES})
    target_link_libraries(${L_NAME} INTERFACE ${L_PUBLIC_LIBS})
    return()
  endif()
  add_library(${L_NAME} STATIC ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${L_INCLUDES})
  if(L_PRIVATE_INCLUDES)
    target_include_directories(${L_NAME} PRIVATE ${L_PRIVATE_INCLUDES})
  endif()
  target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()
