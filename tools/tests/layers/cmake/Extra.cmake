target_sources(fx_base PRIVATE ${PROJECT_SOURCE_DIR}/settings/store/Low.cpp)
