namespace rt { int placeholder() { return 0; } }
