/** A progress bar from 0 to 100 whose fill is the value. */
export function Meter({ value, label }: { value: number; label: string }) {
  const width = Math.min(100, Math.max(0, Math.round(value)));
  return (
    <div className="usage-meter" role="progressbar" aria-label={label} aria-valuemin={0} aria-valuemax={100} aria-valuenow={width}>
      <span className="usage-meter__fill" style={{ width: `${width}%` }} />
    </div>
  );
}
