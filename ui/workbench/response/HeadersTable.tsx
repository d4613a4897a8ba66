export function HeadersTable({ headers }: { headers: [string, string][] }) {
  return (
    <div className="selectable h-full overflow-auto p-4">
      <table className="w-full table-fixed text-xs">
        <tbody>
          {headers.map(([name, value], index) => (
            <tr key={index} className="border-b border-border/30">
              <td className="w-1/3 truncate py-2 pr-4 font-mono font-bold text-primary">{name}</td>
              <td className="break-all py-2 font-mono text-foreground/70">{value}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
