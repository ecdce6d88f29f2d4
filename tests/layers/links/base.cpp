// A lower layer that reaches up through a declaration of its own.
int drawnTile();
inline int shared()
{
    return 7;
}
int baseHelper()
{
    return shared();
}
int baseReachesUp()
{
    return drawnTile();
}
