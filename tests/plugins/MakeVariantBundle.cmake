# Copies a VST3 bundle under another name: cmake -DSOURCE=<bundle> -DDESTINATION=<bundle> -P ...
# The host loads "<bundle name>.so" from inside the bundle, so the library is renamed as well.
get_filename_component(source_name "${SOURCE}" NAME_WLE)
get_filename_component(destination_name "${DESTINATION}" NAME_WLE)

file(REMOVE_RECURSE "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
file(GLOB libraries "${DESTINATION}/Contents/*-linux/${source_name}.so")
if(NOT libraries)
    message(FATAL_ERROR "No plug-in library in ${SOURCE}")
endif()
foreach(library IN LISTS libraries)
    get_filename_component(folder "${library}" DIRECTORY)
    file(RENAME "${library}" "${folder}/${destination_name}.so")
endforeach()
