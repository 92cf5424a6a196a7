// The public library is made of the layers' objects; this file only gives
// the target a source of its own.
