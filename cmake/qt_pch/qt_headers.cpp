// The translation unit that builds the precompiled Qt headers (qt_headers.h).
