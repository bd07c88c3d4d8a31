namespace Assets::Scripts::InGameMechanics {
// Filled in as the level's components arrive.
void registerLevelComponents() {}
}  // namespace Assets::Scripts::InGameMechanics
