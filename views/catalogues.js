// The translations of po/, which scripts/bundle-page.mjs puts in this module's place
// when it bundles the page (scripts/catalogues.mjs). A page loaded unbundled speaks
// English.
export default {};
