# Included by the folder's list: its links are the folder's.
target_link_libraries(fx_side PRIVATE fx_top)
