// The precompiled headers' own targets need one source to compile them with.
