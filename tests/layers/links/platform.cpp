// The platform, which may use no symbol of the program.
int baseHelper();
int platformReachesUp()
{
    return baseHelper();
}
