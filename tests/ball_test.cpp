// Placeholder until the tests of this area land.
