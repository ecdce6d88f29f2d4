// The lower layer's state, where it belongs.
int soundOn = 1;
