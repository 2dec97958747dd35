export function describe(value) {
  return { type: typeof value, text: String(value) };
}
