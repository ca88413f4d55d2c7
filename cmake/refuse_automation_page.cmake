# Fails when the front end in DIST is an automation build: one of its scripts names the
# handle through which an automation build's page hands the window's automation the bridge.
#   cmake -DDIST=folder -P cmake/refuse_automation_page.cmake
file(GLOB_RECURSE scripts "${DIST}/*.js")
if(NOT scripts)
  message(FATAL_ERROR "${DIST} holds no built front end")
endif()
foreach(script IN LISTS scripts)
  file(STRINGS "${script}" hits REGEX "__OVRA_TRANSPORT__" LIMIT_COUNT 1)
  if(hits)
    message(FATAL_ERROR "An automation build of the front end is in ${DIST} (${script}); a release build does not embed it")
  endif()
endforeach()
