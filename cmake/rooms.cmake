# Each library sees the rooms it declares and no others: a room's headers are reached through an
# include folder of its own in the build tree, which holds just a link named after the room, and
# only a target that links the room's library gets that folder. An include of another room's
# header without the library beside it fails the build.
function(plexaro_room target room)
  set(folder ${PROJECT_BINARY_DIR}/include/${room})
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${room} ${folder}/${room} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${folder})
endfunction()
