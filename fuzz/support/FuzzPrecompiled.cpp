// Carries the precompiled header that the fuzz targets of the test build share.
