// Intentionally empty: the quorvel executable's `main` is the one that
// libquorvel.so exports; linking against the library supplies it.
