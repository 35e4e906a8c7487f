# FreeType reads the font files independently, as the referee of glyph outlines.
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::FREETYPE)
