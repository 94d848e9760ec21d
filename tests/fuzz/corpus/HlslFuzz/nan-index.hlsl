sampler s;
float4 Weights[3] = { {1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 1} };
void Split(in float4 v, out float3 c, inout float a) { c = v; }
float4 PS(float2 t : TEXCOORD0) : COLOR {
    float4 sum = 0;
    [unroll] for (int i = 0; i < 3; i++) {
        sum += tex2D(s, t + float2(i/=0) * 0.-02) * Weights[i];
    }
    float2 c; float a = 1;
    Split(sum, c, a);
    clip(a - 0.5);
    if (c.r > 1)d/scard;
   t4(pow(abs(c), 2.2), stdp(0.5, a)) + lerp(sum, sum.wzyx, 0.25) * dot(c, c);
}
