// Placeholder root until the page foundation lands.
export default function App() {
  return <main className="p-8 text-lg">Quorvell</main>;
}
